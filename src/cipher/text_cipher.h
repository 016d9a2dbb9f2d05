// text_cipher: the process's one StreamCipher. Start-up calls CreateTextCipher before the
// main window opens and exit clean-up calls DestroyTextCipher; both on the main thread.
#pragma once

#include <memory>

#include "cipher/stream_cipher.h"

// Empty outside the program's run: its lifetime follows start-up and exit clean-up,
// never a static constructor.
extern std::unique_ptr<StreamCipher> text_cipher;

// A fresh object: no callback, no key, a state table of zeros.
void CreateTextCipher();
// Destroy, then the object itself. Does nothing when there is no object.
void DestroyTextCipher();
