// The test driver fiscaltest.d32 (built into KX_TESTMODS_DIR, never staged):
// a fiscal driver on the frame with no printer protocol, so the frame can be
// tested through DriverProc as the front-end drives a driver.
//
// Its "printer" answers when the port's DSR line is on; every printed line
// goes out on the port as its text followed by '\n' when the line is ended.
// Of the driver messages it answers DrvFISCAL_FechaCupom: it prints the
// message lines (at most 7), then each payment's name. A successful
// DrvFISCAL_Abre sets its supervisor code to "1" as well as its operator's.
#pragma once
#include <cstdint>

#include "kx/driverproc.h"

namespace kx::testing::fiscaltest {

inline constexpr const char* kFileName = "fiscaltest.d32";
inline constexpr const char* kTag = "TST";
inline constexpr const char* kSection = "FiscalTeste";
inline constexpr const char* kDefaultPort = "COM1:9600,N,8,1";
inline constexpr const char* kCaption = "Resposta Teste";
inline constexpr const char* kModel = "Teste V 1.00";

// Its own settings: the drawer (CAP_GAVETA) and the receipts of dialog 11.
inline constexpr const char* kKeyDrawer = "Gaveta";
inline constexpr const char* kKeyReceipts = "TipoVinculado";
inline constexpr const char* kKeyTitle = "TituloVinculado";
inline constexpr const char* kKeyModality = "ModalidadeVinculado";
// Its own day key besides TerminalAberto.
inline constexpr const char* kKeyFirstOrder = "NOrdemInicial";

// Its string table's own texts: printer errors from 1000 on.
inline constexpr std::int32_t kKnownPrinterError = 7;  // text "Tampa Aberta"

// Dialogs: 1 configuration, 7 about, 11 receipts, 5 information.
enum : std::int32_t {
  kDialogConfig = 1,
  kDialogInfo = 5,
  kDialogAbout = 7,
  kDialogReceipts = 11,
};
// Controls of dialog 1 besides the frame's (101 port, 109 search, 901 about).
enum : std::int32_t {
  kCtlDrawer = 110,
  kCtlTrace = 601,
  kCtlInfoButton = 106,
  kCtlReceiptsButton = 113,
  kCtlInfoList = 106,  // in dialog 5
};

// Messages of the test driver, outside the fiscal set.
enum : std::uint32_t {
  // A long wait of p1 ms through DrvYield; answers the number of polls made
  // before it expired.
  kWait = 0x200,
  // Sets the last error: code p1, text p2 (or null).
  kSetError,
  // Opens the day: TerminalAberto 1 and NOrdemInicial p1. 0, or -1 when
  // the day state could not be written.
  kOpenDay,
  // Closes the day: TerminalAberto 0, NOrdemInicial 0.
  kCloseDay,
  // A value of the frame's state, chosen by p1 (Query below).
  kQuery,
  // Hands an event of Tipo p1 to the host's callback; DeliverEvent's result.
  kEvent,
  // Loads library p1 (a name), calls its function p2 (int(void)) and frees
  // it: the function's answer, -1 when not loaded, -2 when it lacks p2.
  kLibLoad,
  // Copies the kept text p1 (kOperatorCode and on) into the buffer p2 (64
  // bytes); answers the length.
  kText,
  // p1 nonzero: the next opening's printer check fails with -4 even when
  // the line is on.
  kFailNextInit,
};

enum Query : std::int32_t {
  kOpenCount = 1,
  kPortOpen,
  kIdentification,
  kTerminalOpen,  // TerminalAberto as last read or written
  kFirstOrder,    // NOrdemInicial as last read or written
  kEventsInstalled,
  kDecimals,
  kStore,
  kOpenings,    // how often the port was opened since load
  kReopenings,  // openings after the configuration dialog
  // texts, for kText
  kOperatorCode = 100,
  kOperatorName,
  kSupervisorCode,
  kSupervisorName,
  kPortSettings,
  kCurrency,
};

}  // namespace kx::testing::fiscaltest
