// fakecmd <record file> [arguments...]: stands for the program an updater
// starts. Writes its arguments, its working folder and whether it leads a
// process group of its own into the record file, one per line, and ends.
#include <unistd.h>

#include <climits>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream record(argv[1], std::ios::binary);
  for (int i = 0; i < argc; ++i) record << "argv=" << argv[i] << "\n";
  char folder[PATH_MAX] = {};
  if (getcwd(folder, sizeof folder) != nullptr) record << "folder=" << folder << "\n";
  record << "group=" << (getpgrp() == getpid() ? "own" : "shared") << "\n";
  return record.good() ? 0 : 1;
}
