// The sound libraries' own notes (ALSA's "cannot find card", JACK's
// "cannot connect to server", RtAudio's asides) are for whoever debugs a
// sound system, not for a user: they stay off the terminal unless asked for.
#pragma once

// Silences ALSA's and JACK's error and info printing, and the C++ error
// stream the audio library writes its asides to. Our own lines go to stderr
// through C stdio and are not touched. Call once, before any device is used.
void QuietSoundLibraries();
