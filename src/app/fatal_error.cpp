#include "app/fatal_error.h"

#include <windows.h>

#include <new>

#include "app/end_program.h"
#include "texts/program_texts.h"

void FatalError(const char* message) {
  // Emptied first: a close of the main window while the box is up must not free either.
  ClearExitCleanup();
  MessageBoxA(nullptr, message, texts::fatal_title, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  EndProgram(-1);
}

void InstallOutOfMemoryHandler() {
  std::set_new_handler([] { FatalError(texts::out_of_memory); });
}
