-- Makes a session with one stereo track per name given, each holding one region of FRAMES
-- samples from the start; the caller fills the regions' channel files with the audio.
-- usage: ardour7-lua bench_make_session.lua SESSION_DIR NAME RATE FRAMES TRACK...
local dir, name, rate, frames = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4])

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "the Dummy backend is not available")
local session = assert(create_session(dir, name, rate), "could not create the session")

for i = 5, #arg do
  local track = session:new_audio_track(2, 2, nil, 1, arg[i], ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  assert(track, "could not add the track " .. arg[i])
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  assert(not region:isnil(), "could not bounce the region of " .. arg[i])
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  for source in region:master_source_names():iter() do print("source " .. source) end
end
session:save_state("", false, false, false)
close_session()
