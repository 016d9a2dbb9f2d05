// The file the program was started with: Explorer's drop on the icon, Send To and Open
// with all start it with the file's path as the first argument. Main thread, at start-up.
#pragma once

#include <string>

// The first argument as a full path in UTF-8, resolved against the
// current directory at start, which start-up then changes; empty without arguments.
// Any further arguments are ignored.
std::string FirstArgumentPath();
