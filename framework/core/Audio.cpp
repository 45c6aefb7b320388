// Audio.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::LoadSFX(int) { }
void ZOLTCore::LoadSFX(int, std::string) { }
void ZOLTCore::PlaySFX(int) { }
void ZOLTCore::PlaySFX(int, float) { }
void ZOLTCore::PlaySFX(int, float, float) { }
void ZOLTCore::PlaySFX(int, float, float, float) { }
void ZOLTCore::PlaySFX(int, float, float, float, int) { }
void ZOLTCore::PlayMusic(std::string) { }
void ZOLTCore::PlayMusic(std::string, int) { }
void ZOLTCore::StopMusic() { }
void ZOLTCore::MusicHandler() { }
void ZOLTCore::MusicPitch(float) { }
void ZOLTCore::MusicVolume(float) { }
void ZOLTCore::MusicPan(float) { }
