// NullAudio.cpp - the headless backend's answer to the OpenAL calls the
// sound code makes: there is no device. alcOpenDevice finds none, so the
// sound code runs silently (it still reads and checks every file); the
// other calls are never reached without a context and do nothing.
#include <AL/al.h>
#include <AL/alc.h>

extern "C" {

ALCdevice* ALC_APIENTRY alcOpenDevice(const ALCchar*) { return nullptr; }
ALCboolean ALC_APIENTRY alcCloseDevice(ALCdevice*) { return ALC_FALSE; }
ALCcontext* ALC_APIENTRY alcCreateContext(ALCdevice*, const ALCint*) { return nullptr; }
ALCboolean ALC_APIENTRY alcMakeContextCurrent(ALCcontext*) { return ALC_FALSE; }
void ALC_APIENTRY alcDestroyContext(ALCcontext*) {}

ALenum AL_APIENTRY alGetError(void) { return AL_INVALID_OPERATION; }
void AL_APIENTRY alListener3f(ALenum, ALfloat, ALfloat, ALfloat) {}
void AL_APIENTRY alListenerfv(ALenum, const ALfloat*) {}
void AL_APIENTRY alGenSources(ALsizei n, ALuint* sources) {
    for (ALsizei i = 0; i < n; i++) sources[i] = 0;
}
void AL_APIENTRY alDeleteSources(ALsizei, const ALuint*) {}
void AL_APIENTRY alSourcef(ALuint, ALenum, ALfloat) {}
void AL_APIENTRY alSource3f(ALuint, ALenum, ALfloat, ALfloat, ALfloat) {}
void AL_APIENTRY alSourcei(ALuint, ALenum, ALint) {}
void AL_APIENTRY alGetSourcei(ALuint, ALenum, ALint* value) { *value = 0; }
void AL_APIENTRY alSourcePlay(ALuint) {}
void AL_APIENTRY alSourceStop(ALuint) {}
void AL_APIENTRY alSourceQueueBuffers(ALuint, ALsizei, const ALuint*) {}
void AL_APIENTRY alSourceUnqueueBuffers(ALuint, ALsizei, ALuint*) {}
void AL_APIENTRY alGenBuffers(ALsizei n, ALuint* buffers) {
    for (ALsizei i = 0; i < n; i++) buffers[i] = 0;
}
void AL_APIENTRY alDeleteBuffers(ALsizei, const ALuint*) {}
void AL_APIENTRY alBufferData(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei) {}
void AL_APIENTRY alGetBufferi(ALuint, ALenum, ALint* value) { *value = 0; }

}  // extern "C"
