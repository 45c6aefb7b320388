// OnlineScores.cpp - (being written)
#include "MyGame.h"
