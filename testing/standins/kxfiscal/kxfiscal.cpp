// kxfiscal.exe stand-in: the fiscal helper program as ecfmp2550 starts it,
// with the path of param.txt as its only argument. It checks the keys and
// their order and answers in the same file: "0", a line, the generated
// file's name and, for function 6, a return text; or "1" and an error line.
//
// A file "kxfiscal.mode" beside param.txt chooses how it behaves: "ok"
// (the default), "fail" (an error answer), "crash" (ends at once, the file
// as it was), "long" (a generated name of 256 characters). What it read is
// kept in "kxfiscal.seen" beside it, for the tests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kKeys[] = {"Funcao",          "Opcoes",    "DirGravacao", "NomeArqGerado",
                             "DataInicial",     "DataFinal", "ContInicial", "ContFinal",
                             "RazaoSocial",     "Endereco",  "ModeloECF",   "ExpoentePublico",
                             "ExpoentePrivado", "Modulo"};

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string param = argv[1];
  // A Windows path as the driver names it; this machine's own form here.
  if (param.find('/') == std::string::npos) {
    if (param.size() > 2 && param[1] == ':') param.erase(0, 2);
    for (char& c : param) {
      if (c == '\\') c = '/';
    }
  }
  const std::string folder = Folder(param);
  const std::string mode = Trim(ReadAll(folder + "kxfiscal.mode"));
  const std::string text = ReadAll(param);
  WriteAll(folder + "kxfiscal.seen", text);
  if (mode == "crash") std::abort();

  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Trim(line));
  std::string error;
  std::string funcao;
  for (std::size_t i = 0; i < std::size(kKeys) && error.empty(); ++i) {
    const std::string key = std::string(kKeys[i]) + "=";
    if (i >= lines.size() || lines[i].compare(0, key.size(), key) != 0) {
      error = "Chave fora de ordem: " + std::string(kKeys[i]);
    } else if (i == 0) {
      funcao = lines[i].substr(key.size());
    }
  }
  if (error.empty() && lines.size() != std::size(kKeys)) error = "Chaves a mais";
  if (error.empty() && mode == "fail") error = "Falha simulada do programa";
  if (!error.empty()) {
    WriteAll(param, "1\n" + error + "\n");
    return 1;
  }
  const std::string name = mode == "long" ? std::string(256, 'N') : "ARQ" + funcao + ".TXT";
  std::string answer = "0\nGerado\n" + name + "\n";
  if (funcao == "6") answer += "Retorno da funcao 6\n";
  WriteAll(param, answer);
  return 0;
}
