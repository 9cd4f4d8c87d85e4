// The module's editor code (EditorHooks.cpp), for the module's factory and the editor tests.
#pragma once

namespace alvemorne::plugin {

class Alvemorne;

// Connects an instance to the graphics layer: the make-graphics and layout hooks, the editor
// bridge and the message box hook.
void InstallEditor(Alvemorne& plugin);

} // namespace alvemorne::plugin
