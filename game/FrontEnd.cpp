// FrontEnd.cpp - the front end's code lives in one file per screen
// (MenuWidgets, TitleMenu, OptionsScreen, RedefineScreen, NameEntry,
// CreditsScreen, PauseMenu); this unit is kept empty.
#include "MyGame.h"
