#include "window/file_selection.h"

// Placeholder until the dialog and the drop target land.
std::string program_directory;

void OnBrowseClicked(FileSelectionHost&) {}
bool RegisterDropTarget(HWND, FileSelectionHost&) { return false; }
void AcceptDroppedFiles() {}
void RevokeDropTarget() {}
