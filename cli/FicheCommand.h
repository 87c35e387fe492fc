#pragma once

// morvane-find --fiche: each code's fiche from the store beside the reference file, one item a
// line (kind, source, text, TAB-separated, UTF-8, escaped as the entries' fields are), in the
// order of the codes given.

#include "FindArguments.h"
#include "FindCommand.h"
#include "OutputBuffer.h"

// FoundSomething when every code has a fiche, FoundNothing when one has none (told on the
// error stream, the others still printed), FindTrouble when there is no code or the store is
// missing, damaged, of another schema or for another reference file.
int RunFicheCommand(const FindArguments& arguments, FindStreams streams, OutputBuffer& output);
