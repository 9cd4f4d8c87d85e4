-- Makes a session with one stereo track "Noise" holding one region of FRAMES samples from the
-- start, laid out by Ardour itself. Its Lua API has no file import, so the region is bounced
-- from the empty track and the caller then fills the region's two channel files with the audio.
-- usage: ardour7-lua ardour_make_session.lua SESSION_DIR NAME RATE FRAMES
local dir, name, rate, frames = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4])

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "the Dummy backend is not available")
local session = assert(create_session(dir, name, rate), "could not create the session")

local track = session:new_audio_track(2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
assert(track, "could not add the track")
local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
assert(not region:isnil(), "could not bounce the region")
-- No fades, so the track plays the file sample for sample as our own host reads it.
region:to_audioregion():set_fade_in_active(false)
region:to_audioregion():set_fade_out_active(false)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)

for source in region:master_source_names():iter() do print("source " .. source) end
session:save_state("", false, false, false)
close_session()
