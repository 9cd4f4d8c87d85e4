-- Inserts one plug-in at the top of each track, plays the session in real time ROUNDS times
-- for SECONDS each and then exports it in freewheel, and prints Ardour's own timing of every
-- insert (PluginInsert:get_stats, microseconds per process call) after each of those runs.
-- usage: ardour7-lua bench_run.lua SESSION_DIR NAME SECONDS ROUNDS EXPORT_DIR SPEC...
-- SPEC: TRACK|TYPE|PLUGIN[|LABEL=VALUE]... with TYPE VST3 or LV2 (PLUGIN a name or an URI).
local dir, name, seconds, rounds, export_dir = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4]), arg[5]
local wav_at_session_rate = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate" preset

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "the Dummy backend is not available")
local session = assert(load_session(dir, name), "could not load the session")
print("block-size " .. session:get_block_size())

local function split(text)
  local parts = {}
  for part in (text .. "|"):gmatch("(.-)|") do parts[#parts + 1] = part end
  return parts
end

-- set_processor_param counts control inputs only.
local function control_index(plugin, label)
  local n = 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(j) then
      if plugin:parameter_is_input(j) and plugin:parameter_label(j) == label then return n end
      n = n + 1
    end
  end
  error(plugin:name() .. " has no parameter " .. label)
end

local inserts = {}
for i = 6, #arg do
  local spec = split(arg[i])
  local track = session:route_by_name(spec[1]):to_track()
  assert(not track:isnil(), "the session has no track " .. spec[1])
  local kind = spec[2] == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
  local proc = ARDOUR.LuaAPI.new_plugin(session, spec[3], kind, "")
  assert(not proc:isnil(), "Ardour does not know the plug-in " .. spec[3])
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert " .. spec[3])
  assert(proc:active(), spec[3] .. " is inserted but not active")
  local plugin = proc:to_insert():plugin(0)
  for j = 4, #spec do
    local label, text = spec[j]:match("^(.-)=(.*)$")
    local value = assert(tonumber(text), "not a LABEL=VALUE pair: " .. spec[j])
    local index = control_index(plugin, label)
    assert(ARDOUR.LuaAPI.set_processor_param(proc, index, value), "could not set " .. label)
    local now = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
    assert(math.abs(now - value) <= 1e-3 * math.max(1, math.abs(value)), label .. " reads back " .. now .. " after " .. value)
  end
  inserts[#inserts + 1] = {track = spec[1], insert = proc:to_insert()}
end

local function report(mode)
  for _, row in ipairs(inserts) do
    local ok, r = row.insert:get_stats(0, 0, 0, 0)
    assert(ok, "no timing for " .. row.track)
    -- mode, track, average, deviation, min, max (microseconds per process call)
    print(string.format("stats %s %s %.3f %.3f %d %d", mode, row.track:gsub(" ", "_"), r[3], r[4], r[1], r[2]))
  end
  io.stdout:flush()
end

local function clear()
  for _, row in ipairs(inserts) do row.insert:clear_stats() end
end

-- Real time: the Dummy backend runs one cycle per block period, idle in between.
for round = 1, rounds do
  session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000) -- the first cycles after the start are not the steady state
  clear()
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1e6))
  report("realtime")
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end

-- Freewheel: the export runs the cycles back to back.
clear()
local export = session:simple_export()
export:set_folder(export_dir)
export:set_name("bench")
assert(export:set_preset(wav_at_session_rate), "Ardour has no WAV @ session-rate export preset")
export:set_range(0, math.floor(seconds * session:nominal_sample_rate()))
assert(export:check_outputs(), "the master bus has no outputs to export")
assert(export:run_export(), "the export failed")
report("freewheel")
close_session()
