// The exported calls: argument conversion only; the work is in Client.
#include "client.h"
#include "kx/platform/library_entry.h"
#include "kx/tefsock32/api.h"
#include "kx/tefsock32/wire.h"

namespace {

using kx::tefsock32::client;
using kx::tefsock32::Request;

// The sequence number is read again whenever the system tells the library of
// a process or thread (on POSIX: when the library is loaded).
bool onLibraryEvent(kx::platform::LibraryEvent event) {
  // Only process attach passes true: the number is then whatever the file holds, even none. The
  // other events keep the current number when the file has none.
  client().reloadSequence(event == kx::platform::LibraryEvent::kProcessAttach);
  return true;
}

// Only the pointers are copied, so dados and campo8 must stay valid until the send returns.
Request transactionRequest(std::uint8_t type, std::uint8_t funcao, std::int16_t valorA,
                           std::int16_t valorB, char* dados, std::uint16_t tamanho,
                           const char* campo8) {
  Request r;
  r.type = type;
  r.function = funcao;
  // The casts keep the bits: -1 travels as 0xFFFF.
  r.valueA = static_cast<std::uint16_t>(valorA);
  r.valueB = static_cast<std::uint16_t>(valorB);
  r.payload = reinterpret_cast<std::uint8_t*>(dados);
  r.payloadLength = tamanho;
  r.field8 = campo8;
  // send() writes a zero over each '|' in the caller's own buffer, so "A|B" becomes 'A', 0, 'B'
  // with the length unchanged; dados must be writable.
  r.replaceBars = true;
  // Characters 3 to 8 of the establishment code must start, after spaces, with a nonzero number;
  // otherwise send() disconnects and answers -7.
  r.checkEstablishment = true;
  return r;
}

}  // namespace

KX_LIBRARY_ENTRY(onLibraryEvent)

KX_EXTERN_C {
  std::int32_t KX_STDCALL ConectaSiTef(const char* host, const char* estabelecimento,
                                       std::int16_t terminal, std::int16_t criptografa) {
    // While connected this answers 0 and ignores the new arguments; another host or terminal needs
    // DesconectaSiTef first.
    return client().connect(host, estabelecimento, static_cast<std::uint16_t>(terminal),
                            static_cast<std::uint16_t>(criptografa));
  }

  std::int32_t KX_STDCALL EnviaTrnSiTef(std::uint8_t funcao, std::int16_t valorA,
                                        std::int16_t valorB, char* dados, std::uint16_t tamanho,
                                        const char* campo8) {
    // The sequence number is taken and stored before the send, so a call that ends in -3 or -7 has
    // used one too.
    return client().sendTransaction(transactionRequest(kx::tefsock32::kTypeTransaction, funcao,
                                                       valorA, valorB, dados, tamanho, campo8));
  }

  std::int32_t KX_STDCALL RecebeTrnSiTef(char* buffer, std::uint16_t tamanho, std::int16_t* codigo,
                                         std::int16_t* valor) {
    return client().receiveTransaction(buffer, tamanho, codigo, valor);
  }

  std::int32_t KX_STDCALL EnviaFimTrnSiTef(std::uint8_t tipo, std::int16_t valorA,
                                           const char* campo8, const char* texto4,
                                           const char* texto2, const char* texto6) {
    // The payload order differs from the argument order: texto4, texto6, then texto2, 12 bytes in
    // all.
    return client().sendEnd(tipo, static_cast<std::uint16_t>(valorA), campo8, texto4, texto2,
                            texto6);
  }

  std::int32_t KX_STDCALL EnviaFimTrnSiTefZ(std::uint8_t tipo, std::uint8_t funcao,
                                            std::int16_t valorA, const char* dados,
                                            std::uint16_t tamanho, const char* campo8) {
    Request r = transactionRequest(tipo, funcao, valorA, 0, nullptr, tamanho, campo8);
    // Sent as given: the caller's bytes are only read.
    r.payload = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(dados));
    // Must stay false: replacing bars would write through the const pointer.
    r.replaceBars = false;
    r.checkEstablishment = false;
    return client().sendTransaction(r);
  }

  std::int32_t KX_STDCALL RecebeFimTrnSiTef() { return client().receiveEnd(); }

  std::int32_t KX_STDCALL EnviaDesfazimentoSiTef(std::uint8_t funcao, std::int16_t valorA,
                                                 std::int16_t valorB, char* dados,
                                                 std::uint16_t tamanho, const char* campo8) {
    // The number sent is the stored one plus 1, and it is not written back: with 41 stored,
    // repeated undos all carry 42.
    return client().sendUndo(transactionRequest(kx::tefsock32::kTypeUndo, funcao, valorA, valorB,
                                                dados, tamanho, campo8));
  }

  // The file is read again here, so a transaction sent after the undo changes the number expected.
  std::int32_t KX_STDCALL RecebeRespostaDesfazimento() { return client().receiveUndo(); }

  std::int32_t KX_STDCALL DesconectaSiTef() {
    client().disconnect();
    return 0;
  }

  std::int32_t KX_STDCALL DisconectaSiTef() { return DesconectaSiTef(); }
}
