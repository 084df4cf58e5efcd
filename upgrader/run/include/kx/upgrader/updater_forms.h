// What the updater's windows show on every toolkit: the texts of the main
// form, its pages and buttons, the version dialog and the message boxes,
// and the looks drawn with them. Texts are Windows-1252; the places and
// sizes belong to each toolkit's form.
#pragma once
#include <cstdint>

namespace kx::upgrader::forms {

inline constexpr const char* kProgramTitle = "Módulo de Atualização de Versão Korvanix";

// TMain's controls, by the same ids on every toolkit (the tests find them
// by id).
struct MainFormIds {
  enum : int {
    kIdPaginas = 1001,
    kIdTabMenu,
    kIdTabProcessamento,
    kIdBotVerificar,
    kIdBotRestaurar,
    kIdBotFinalizar,
    kIdPanel1,
    kIdImage1,
    kIdLVersaoAtual,
    kIdLVersaoAtualizador,
    kIdLProcesso,
    kIdMemo,
  };
};

// TMain.
inline constexpr const char* kMainTitle = "Módulo de Atualização Korvanix 2";
inline constexpr const char* kMenuPage = "Menu de Funções";
inline constexpr const char* kProcessingPage = "Processamento";
inline constexpr const char* kBotVerificar = "&1 Verificar Atualizações";
inline constexpr const char* kBotRestaurar = "&2 Restaurar Versão Anterior";
inline constexpr const char* kBotFinalizar = "ESC Finalizar";
inline constexpr const char* kVersaoAtual = "Versão atual do módulo não identificada";
inline constexpr const char* kVersaoAtualizador =
    "Atualizador versão 1.00\nKorvanix - Sistemas para o varejo";

// TDlgInfoVer.
inline constexpr const char* kDialogTitle = "Informações da Versão";
inline constexpr const char* kInformacoes = "&Informações:";

// The message boxes' captions.
inline constexpr const char* kErrorCaption = "Erro";
inline constexpr const char* kWarningCaption = "ATENÇÃO";

// The buttons' and the status texts' ink, as 0xRRGGBB.
inline constexpr std::uint32_t kMaroon = 0x800000;

// The product's emblem: a maroon tile with a white frame and the initial
// in white, bold, centred.
struct EmblemLook {
  int side = 64;
  int frameInset = 4;  // the frame drawn this far inside the tile's edges
  int frameWidth = 3;
  const char* initial = "K";
  const char* initialFace = "Arial";
  int initialPixels = 40;
};
inline constexpr EmblemLook kEmblem{};

}  // namespace kx::upgrader::forms
