// A program for the process tests: writes the arguments it was given into
// "args.out" in its working folder, each followed by a NUL, and ends with
// their count; with the single argument "--linger" it runs until ended.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--linger") == 0) {
    for (int i = 0; i < 600; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
  }
  std::FILE* out = std::fopen("args.out", "wb");
  if (out == nullptr) return 255;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  std::fclose(out);
  return argc - 1;
}
