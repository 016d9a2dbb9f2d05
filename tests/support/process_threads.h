// Test helper: the threads of a process, as a snapshot, to wait until the threads that a
// step started (a job's) have all ended.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <set>

inline std::set<DWORD> ThreadsOf(DWORD process_id) {
  std::set<DWORD> threads;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return threads;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process_id)
      threads.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return threads;
}

// True when every thread the process has now was among `earlier`. False when no thread
// shows, since then the snapshot failed and proves nothing.
inline bool NoThreadSince(DWORD process_id, const std::set<DWORD>& earlier) {
  const std::set<DWORD> now = ThreadsOf(process_id);
  if (now.empty())
    return false;
  for (DWORD thread : now) {
    if (earlier.count(thread) == 0)
      return false;
  }
  return true;
}
