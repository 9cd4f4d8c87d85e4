-- Opens the session, inserts Alvemorne at the top of the track "Noise", sets its parameters by
-- name (plain values) and exports samples 0 to FRAMES of the master bus as EXPORT_DIR/output.wav.
-- usage: ardour7-lua ardour_process.lua SESSION_DIR NAME FRAMES EXPORT_DIR [NAME=VALUE]...
local dir, name, frames, export_dir = arg[1], arg[2], tonumber(arg[3]), arg[4]
local wav_at_session_rate = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate" preset

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "the Dummy backend is not available")
local session = assert(load_session(dir, name), "could not load the session")

local track = session:route_by_name("Noise"):to_track()
assert(not track:isnil(), "the session has no track Noise")
local playlist = track:playlist()
assert(playlist:n_regions() == 1, "the track holds " .. playlist:n_regions() .. " regions, not 1")
for region in playlist:region_list():iter() do
  local length = region:length():samples()
  assert(length == frames, "the region is " .. length .. " samples long, not " .. frames)
end

local proc = ARDOUR.LuaAPI.new_plugin(session, "Alvemorne", ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Ardour does not know the plug-in Alvemorne")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert Alvemorne")
assert(proc:active(), "Alvemorne is inserted but not active")
local plugin = proc:to_insert():plugin(0)

-- set_processor_param counts control inputs only.
local function control_index(label)
  local n = 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(j) then
      if plugin:parameter_is_input(j) and plugin:parameter_label(j) == label then return n end
      n = n + 1
    end
  end
  error("Alvemorne has no parameter " .. label)
end

for i = 5, #arg do
  local label, text = arg[i]:match("^(.-)=(.*)$")
  local value = assert(tonumber(text), "not a NAME=VALUE pair: " .. arg[i])
  local index = control_index(label)
  assert(ARDOUR.LuaAPI.set_processor_param(proc, index, value), "could not set " .. label)
  local now = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
  assert(math.abs(now - value) < 1e-4, label .. " reads back " .. now .. " after setting " .. value)
  print("parameter " .. label .. " = " .. now)
end
print("block-size " .. session:get_block_size())

local export = session:simple_export()
export:set_folder(export_dir)
export:set_name("output")
assert(export:set_preset(wav_at_session_rate), "Ardour has no WAV @ session-rate export preset")
export:set_range(0, frames)
assert(export:check_outputs(), "the master bus has no outputs to export")
assert(export:run_export(), "the export failed")
close_session()
