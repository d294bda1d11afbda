// Argument lists: a command-line text cut into arguments and joined again,
// the way launched processes get their argument vectors and the log header
// shows the program's arguments.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvString.h"

using CMvArgumentList = CMvList<CMvString>;

// The process-wide list, empty until a caller fills it.
CMvArgumentList& GetProgramArguments();

// Empties list (deleting its texts), then cuts text at blanks; blanks inside
// double quotes stay in their argument, a doubled double quote stands for one,
// and an argument wrapped in double quotes loses them.
void ParseCommandLine(CMvArgumentList& list, const CMvString& text);
// Builds a command line from argv (the program quoted, arguments with blanks
// quoted) and parses it into list.
void SetArgumentsFromArgv(CMvArgumentList& list, int argc, const char* const* argv);
void SetArgumentsFromArgv(CMvArgumentList& list, int argc, const u16* const* argv);
// The items joined by single blanks; an item with a blank or a tab is wrapped
// in double quotes.
CMvString JoinArguments(const CMvArgumentList& list);
// JoinArguments without its first token (the program).
CMvString JoinArgumentsAfterProgram(const CMvArgumentList& list);
