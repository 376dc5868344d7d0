// progfile: writes a switching program file from a text description
// (prog_text.h), for a device's "/var/local/orb/".
//
//   progfile DESCRIPTION.txt OUTPUT.prg
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/progfile/prog_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: progfile DESCRIPTION.txt OUTPUT.prg\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "progfile: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string file;
  std::string error;
  if (!TranslateProgText(text.str(), &file, &error)) {
    std::cerr << "progfile: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << file;
  if (!out.flush()) {
    std::cerr << "progfile: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
