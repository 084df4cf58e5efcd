/*
 * Holds the table of device classes the installer lists and the look of the picture that belongs
 * to each. A row's position is its place in the list, and its last number is an index into the
 * colour and letter arrays, which classPictureLook joins into one look. The arrays must stay in
 * step with each other, while the table has its own, larger count.
 */
#include "kx/devsetup/device_classes.h"

namespace kx::devsetup {

// The key is what finds a class's driver in the setup files, so changing one would cut off a
// driver already installed under it. DadosDoCliente and DadosDeConvenio share picture 7, so from
// ImpressoraDeCheque on the picture number is the row number less 1. A row left out would still
// compile and leave a null key at the end.
const std::array<DeviceClass, kDeviceClassCount> DeviceClassTable = {{
    {"ImpressoraDeCupom", "Emissor de Cupom Fiscal (ECF)",
     "Impressora Fiscal utilizada pelo Terminal de Venda", 2, 0},
    {"LeitoraDeBarras", "Leitora de Código de Barras",
     "Leitora de Código de Barras a qual poderá ser utilizada pelo Terminal de Venda ou pelo "
     "Administrador",
     3, 1},
    {"BalancaDeCaixa", "Balança de Caixa",
     "Balança Conectada diretamente no Terminal de Venda, utilizada pelos produtos de pesagem", 2,
     2},
    {"TecladoPrincipal", "Mapeador de Teclado",
     "Permite a redefinição da disposição do teclado, bem como a definição de Macros", 2, 3},
    {"DisplayOperador", "Display de Teclado",
     "Permite a utilização de um Display acoplado ao teclado, dispensando a utilização do Vídeo "
     "pelo o Operador de Caixa",
     2, 4},
    {"LogTerminal", "Gravação de Log de Operações",
     "Indica o formato de Gravação das operações efetuadas pelo Terminal de Venda", 2, 5},
    {"DadosDoTerminal", "Acesso de Dados do Terminal",
     "Formato do Acesso aos Arquivos de Dados do Terminal (Produtos, Usuários, Clientes e "
     "Vendedores)",
     2, 6},
    {"DadosDoCliente", "Acesso de Dados a Clientes",
     "Acesso a Informações ON-LINE dos Clientes, Permitindo o Controle de Crediário Interno pelo "
     "Terminal de Venda",
     2, 7},
    {"DadosDeConvenio", "Acesso de Dados a Convênio",
     "Acesso a Informações dos procedimentos de CONVÊNIO e funcionários conveniados", 2, 7},
    {"ImpressoraDeCheque", "Impressora de Cheque",
     "Impressora de Cheque Acoplada ao Terminal de Venda. Trabalha de Forma Independente da "
     "Impressora de Cupom.",
     2, 8},
    {"Gaveta", "Gaveta de Dinheiro Extena",
     "Gaveta de Dinheiro Não Acoplada a Impressora de Cupom.", 2, 9},
    {"DisplayCliente", "Display do Cliente", "Display Adicional Para o Cliente", 2, 10},
    {"PinPad", "Teclado de Senha PIN PAD", "Teclado de Senha do Cliente", 2, 11},
    {"CartaoMagnetico", "Cartão Magnético", "Suporte a Leitor de Cartão Magnético", 2, 12},
    {"CMC7", "Leitora de Documentos CMC7", "Leitora de documentos (contas) e cheque (CMC-7)", 2,
     13},
}};

namespace {

// One colour per picture and a letter on it: plain, and the same on every display.
constexpr std::array<std::uint32_t, kClassPictureCount> kColours = {
    0x2F5F9F, 0x3F8F3F, 0x8F6F2F, 0x6F3F8F, 0x2F8F8F, 0x8F2F2F, 0x4F4F4F,
    0x9F7F1F, 0x1F5F3F, 0x5F1F5F, 0x3F3F9F, 0x7F3F1F, 0x1F7F7F, 0x5F5F1F};
// One letter per picture, in the order of kColours. It needs kClassPictureCount letters, as the
// lookup checks the index against that count alone.
constexpr const char* kLetters = "EBLTDGAKCVXPMR";

}  // namespace

// Index 13 gives 0x5F5F1F with 'R', while 14 or -1 falls back to 0x2F5F9F with 'E'. The range test
// comes before the cast, which would turn a negative index into a huge one.
PictureLook classPictureLook(int index) {
  if (index < 0 || index >= kClassPictureCount) index = 0;
  return PictureLook{kColours[static_cast<std::size_t>(index)], kLetters[index]};
}

}  // namespace kx::devsetup
