-- One run of Ardour over the session: "insert" puts Alvemorne at the top of the track "Noise";
-- "export" uses the Alvemorne the session restored, prints every parameter and exports samples
-- 0 to FRAMES of the master bus as EXPORT_DIR/output.wav. Both save the session.
-- usage: ardour7-lua ardour_state.lua SESSION_DIR NAME insert
--        ardour7-lua ardour_state.lua SESSION_DIR NAME export FRAMES EXPORT_DIR
local dir, name, mode = arg[1], arg[2], arg[3]
local wav_at_session_rate = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate" preset

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "the Dummy backend is not available")
local session = assert(load_session(dir, name), "could not load the session")
local track = session:route_by_name("Noise"):to_track()
assert(not track:isnil(), "the session has no track Noise")

if mode == "insert" then
  local proc = ARDOUR.LuaAPI.new_plugin(session, "Alvemorne", ARDOUR.PluginType.VST3, "")
  assert(not proc:isnil(), "Ardour does not know the plug-in Alvemorne")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert Alvemorne")
else
  local frames, export_dir = tonumber(arg[4]), arg[5]
  local proc = track:nth_plugin(0)
  assert(not proc:isnil(), "the session did not restore Alvemorne")
  assert(proc:active(), "the restored Alvemorne is not active")
  local plugin = proc:to_insert():plugin(0)
  assert(plugin:name() == "Alvemorne", "the first plug-in is " .. plugin:name())
  -- get_processor_param counts control inputs only.
  local n = 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(j) and plugin:parameter_is_input(j) then
      local value = ARDOUR.LuaAPI.get_processor_param(proc, n, true)
      print(string.format("parameter %s=%.9g", plugin:parameter_label(j), value))
    end
    if plugin:parameter_is_control(j) then n = n + 1 end
  end

  print("block-size " .. session:get_block_size())

  local export = session:simple_export()
  export:set_folder(export_dir)
  export:set_name("output")
  assert(export:set_preset(wav_at_session_rate), "Ardour has no WAV @ session-rate export preset")
  export:set_range(0, frames)
  assert(export:check_outputs(), "the master bus has no outputs to export")
  assert(export:run_export(), "the export failed")
end
session:save_state("", false, false, false)
close_session()
