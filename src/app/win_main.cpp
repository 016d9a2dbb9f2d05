// The program reads no command line.
#include <windows.h>

#include "app/end_program.h"
#include "app/program_main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  EndProgram(ProgramMain());
}
