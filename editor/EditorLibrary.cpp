// The editor library's controls and layout are added beside this file, one control per file.
namespace alvemorne::editor {}
