#pragma once

// The media engine of the app is GStreamer: Qt's other backend (ffmpeg) crashes on a machine
// without an audio device. useGStreamerMediaBackend() must run before the first media object is
// made (the app's main calls it before the application object; the media tests set the same
// variable in their environment). It replaces any other QT_MEDIA_BACKEND the environment names.
// Thread: main thread, before the application object exists.

namespace study {

void useGStreamerMediaBackend();

} // namespace study
