/*
 * Checks the agreement functions of convdata.d32 against small text tables that it writes itself.
 * The start step loads the module, writes the company, employee and message tables, and then
 * points the module at their folder. Later steps read a company and an employee back, compose a
 * voucher and read its lines, and activate e-Pharma before asking for an authorization. All of
 * them talk through one module host, so start must succeed first, and activation must precede
 * authorization.
 */
#include "kx/testing/day/convdata_lane.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "convdata_records.h"
#include "kx/data/dados.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

using namespace kx::data;

// Carries a pointer as a message parameter. Only the address travels, so the object must stay
// alive until send returns.
template <typename T>
DRVPARAM param(T* p) {
  return reinterpret_cast<DRVPARAM>(p);
}

// Fixes the width in both directions: shorter text is filled with spaces, and longer text is cut
// at width.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A table file: header (tag, key length, count, date, time) and its lines.
void writeTable(const std::string& path, const char* tag, int keyLength,
                const std::vector<std::string>& lines) {
  char header[64];
  // With a four-letter tag the header is exactly 30 characters: 4 for the tag, 4 for the key
  // length, 8 for the count, 8 for the date and 6 for the time. One company line gives
  // CVNE00070000000120261217100000.
  std::snprintf(header, sizeof header, "%s%04d%08zu%s%s", tag, keyLength, lines.size(), "20261217",
                "100000");
  // Binary mode keeps the written "\r\n" as it is. Text mode on Windows would turn it into
  // "\r\r\n".
  std::ofstream out(path, std::ios::binary);
  out << padded(header, 30) << "\r\n";
  for (const std::string& line : lines) out << line << "\r\n";
}

class ConvdataLane final : public Lane {
 public:
  // The folder must end with a separator, since names are appended directly. An empty idle
  // function is not registered with the host.
  ConvdataLane(const std::string& folder, std::function<void()> idle)
      : folder_(folder), tables_(folder + "convenio/"), host_(folder + "convdata.d32") {
    if (idle) host_.onIdle(std::move(idle));
  }
  // finish is sent only when start got the module running, so a failed load leaves nothing to shut
  // down.
  ~ConvdataLane() override {
    if (started_) host_.finish();
  }

  std::vector<Step> steps() override {
    return {{"agreement", "convdata.d32: load, folders and the agreement tables",
             [this] { return start(); }},
            {"agreement", "a company by its code", [this] { return company(); }},
            {"agreement", "an employee of the company", [this] { return employee(); }},
            {"agreement", "the voucher the employee signs", [this] { return voucher(); }},
            {"agreement", "e-Pharma: activation starts the e-Pharma program",
             [this] { return activate(); }},
            {"agreement", "e-Pharma: authorization of a card", [this] { return authorize(); }}};
  }

 private:
  Outcome start() {
    if (!host_.loaded()) return Outcome::failed(host_.error());
    if (!host_.start("Dados")) return Outcome::failed("DM_LOAD/DM_OPEN Dados refused");
    started_ = true;
    std::filesystem::create_directories(tables_);
    // The key length of 7 covers the company code "0000012", and the name follows in 40 columns.
    writeTable(tables_ + "CNVEMP.TXT", "CVNE", 7,
               {"0000012" + padded("DROGARIA DOZE LTDA", 40) + "0003M01"});
    // The key length of 23 is the 7-digit company code followed by the employee number filled with
    // zeros to 16 digits, here 13 zeros and "345".
    writeTable(tables_ + "CNVFUNC.TXT", "CVNF", 23,
               {"0000012" + std::string(13, '0') + "345" + padded("EDU SILVA", 40) + "0007" +
                "0000012345"});
    writeTable(tables_ + "CNVMSGOP.TXT", "CVNM", 7, {"0000001" + padded("PECA O CRACHA", 513)});
    // The request holds pointers into these two copies, so they must outlive the send below, and
    // tables_ itself is not handed out.
    std::string first = tables_;
    std::string second = tables_;
    DIRDADOS folders{first.data(), second.data(), 0, 0, nullptr};
    const std::int32_t answer = host_.send(DrvDADOS_Diretorios, param(&folders));
    if (answer != 0)
      return Outcome::failed("DrvDADOS_Diretorios answered " + std::to_string(answer));
    return Outcome::passed("0 (tables in " + tables_ + ")");
  }

  // Creates and opens an object of the given kind with one request: creation fills in Objeto, and
  // the open message uses it. Returns null if either message is refused.
  void* object(std::int32_t kind) {
    REQDADOS request{};
    request.Tipo = kind;
    if (host_.send(DrvDADOS_CriaObjeto, param(&request)) != 0) return nullptr;
    if (host_.send(DrvDADOS_Abre, param(&request)) != 0) return nullptr;
    return request.Objeto;
  }

  Outcome company() {
    REQDADOS request{};
    request.Objeto = object(OBJ_CONV);
    std::strcpy(request.Chave, "12");
    REGCONV record{};
    request.Registro = &record;
    const std::int32_t answer = host_.send(DrvDADOS_Le, param(&request));
    // The table stores the name padded to 40 columns, so this comparison passes only if the module
    // returns it without the trailing spaces.
    if (answer != 0 || std::string(record.Nome) != "DROGARIA DOZE LTDA") {
      return Outcome::failed(std::to_string(answer) + ": no company 12");
    }
    const std::uint32_t flags = record.Flags;
    char text[32];
    std::snprintf(text, sizeof text, "flags 0x%X", flags);
    return Outcome::passed("0").detail(std::string(record.Nome) + ", " + text);
  }

  Outcome employee() {
    REQDADOS request{};
    request.Objeto = object(OBJ_CONVFUNC);
    std::strcpy(request.Chave, "345");
    REGCONVFUNC record{};
    request.Registro = &record;
    // An employee is found by two values: the number in the request's key and the company code in
    // the second parameter.
    char company[] = "12";
    const std::int32_t answer =
        host_.send(DrvCONVENIO_ConsultaFuncionario, param(&request), param(company));
    if (answer != 0) return Outcome::failed(std::to_string(answer) + ": no employee 345");
    const double amount = record.Valor;
    char text[64];
    std::snprintf(text, sizeof text, "%s, amount %.2f", record.Nome, amount);
    return Outcome::passed("0").detail(text);
  }

  Outcome voucher() {
    REGCOMPROVANTE request{};
    request.Tipo = 1;
    request.Valor = 45.9;
    request.Vias = 1;
    request.Convenio = "12";
    request.Empresa = "DROGARIA DOZE LTDA";
    request.Matricula = "345";
    request.Funcionario = "EDU SILVA";
    request.Cupom = 1234;
    // Composes the voucher inside the module. The text is then fetched one line at a time by the
    // loop below.
    host_.send(DrvCONVENIO_MontaComprovante, param(&request));
    Outcome outcome = Outcome::passed("0");
    char line[128];
    int lines = 0;
    // The first request passes 0 to begin at the top and later ones pass 1 to go on, until a
    // nonzero answer ends the loop. Every line is counted, but only the first three are shown.
    for (DRVPARAM next = 0; host_.send(DrvCONVENIO_LeLinha, next, param(line)) == 0; next = 1) {
      if (++lines <= 3) outcome.detail(line);
    }
    if (lines != 13) return Outcome::failed(std::to_string(lines) + " voucher lines, not 13");
    return outcome;
  }

  Outcome activate() {
    if (host_.send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA) != 0) {
      return Outcome::failed("-1: e-Pharma is not on in \"Convenio Padrao\"");
    }
    const std::int32_t answer = host_.send(DrvCONVENIO_PBMAtiva);
    // Success is 1 here, unlike the selection above and the other messages in this lane, where it
    // is 0.
    if (answer != 1) return Outcome::failed(std::to_string(answer) + " (" + lastError() + ")");
    return Outcome::passed("1 (the e-Pharma program answered)");
  }

  Outcome authorize() {
    char card[] = "1234";
    // The request carries this buffer's address and the authorization text comes back in it. It
    // starts zero-filled, so it is a valid empty string until then.
    char authorization[128] = {};
    REQPBM request{};
    request.Cartao = card;
    request.ValorA = 1;
    request.ValorB = 2;
    request.Autorizacao = authorization;
    const std::int32_t answer = host_.send(DrvCONVENIO_PBMAutoriza, param(&request));
    if (answer != 0) return Outcome::failed(std::to_string(answer) + " (" + lastError() + ")");
    return Outcome::passed("0").detail(std::string("authorization ") + authorization);
  }

  // Asks the module for the text of its last e-Pharma error. Call it right after the failing
  // message, before another one can replace that text.
  std::string lastError() {
    char text[128] = {};
    host_.send(DrvCONVENIO_PBMErroLiteral, param(text));
    return text;
  }

  std::string folder_;
  std::string tables_;
  ModuleHost host_;
  // Becomes true once the module has started, even if a later part of start fails, so that the
  // destructor still calls finish.
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Lane> makeConvdataLane(const std::string& folder, std::function<void()> idle) {
  return std::make_unique<ConvdataLane>(folder, std::move(idle));
}

}  // namespace kx::testing::day
