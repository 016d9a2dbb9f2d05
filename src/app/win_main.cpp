// The program's entry; the first argument, if any, is read by start-up.
#include <windows.h>

#include "app/end_program.h"
#include "app/program_main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  EndProgram(ProgramMain());
}
