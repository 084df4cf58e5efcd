// fakecmd <record file> [arguments...]: stands for the program an updater
// starts. Writes its arguments, its working folder and (POSIX: Windows has no
// way to ask) whether it leads a process group of its own into the record
// file, one per line, and ends.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <system_error>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream record(argv[1], std::ios::binary);
  for (int i = 0; i < argc; ++i) record << "argv=" << argv[i] << "\n";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (!error) record << "folder=" << folder.string() << "\n";
#ifndef _WIN32
  record << "group=" << (getpgrp() == getpid() ? "own" : "shared") << "\n";
#endif
  return record.good() ? 0 : 1;
}
