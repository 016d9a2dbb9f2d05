// OLE on the main thread, which the drop target needs: started by start-up, ended by the
// end sequence. Every OleInitialize that succeeded needs its OleUninitialize on the same
// thread, and one that failed must not get one.
#pragma once

// OleInitialize on the calling thread; true when it succeeded (also when OLE was already
// initialised there, which still counts once).
bool StartOle();

// OleUninitialize, only after a StartOle that succeeded and only on its thread; the end
// sequence may run on another thread after a fatal error. Does nothing the second time.
void EndOle();
