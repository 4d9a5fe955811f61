// Merges message-file fragments into one message file in ascending number
// order. Usage: msgmerge OUT FRAGMENT...  A number defined twice keeps the
// definition of the first fragment named.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: msgmerge OUT FRAGMENT...\n";
    return 2;
  }
  std::map<long, std::string> lines;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << "msgmerge: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos || line[p] < '0' || line[p] > '9') continue;  // comments, blanks
      char* end = nullptr;
      long n = std::strtol(line.c_str() + p, &end, 10);
      while (*end == ' ' || *end == '\t') ++end;
      if (*end != '|') continue;
      lines.emplace(n, line);  // first definition wins
    }
  }
  std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (auto& [n, l] : lines) out << l << '\n';
    if (!out) {
      std::cerr << "msgmerge: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::cerr << "msgmerge: cannot rename " << tmp << "\n";
    return 1;
  }
  return 0;
}
