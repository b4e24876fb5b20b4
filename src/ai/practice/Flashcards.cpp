#include "Flashcards.h"
