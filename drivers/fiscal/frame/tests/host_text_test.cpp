#include "kx/fiscal/host_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kx/fiscal/records.h"

namespace {

using kx::fiscal::boundedText;
using kx::fiscal::hostText;

TEST(HostText, AFieldWithoutItsNulIsReadToItsEndOnly) {
  // A payment name of 21 bytes, all used, followed by the next field.
  FISCAL_PAGAMENTO payment{};
  std::memset(payment.Nome, 'N', sizeof payment.Nome);
  std::memset(payment.Complemento, 'C', sizeof payment.Complemento);
  EXPECT_EQ(boundedText(payment.Nome), std::string(21, 'N'));
  payment.Nome[4] = '\0';
  EXPECT_EQ(boundedText(payment.Nome), "NNNN");
}

TEST(HostText, APointerIsReadUpToTheLimitAndNullIsEmpty) {
  EXPECT_EQ(hostText(nullptr, 9), "");
  EXPECT_EQ(hostText("123456789012", 9), "123456789");
  EXPECT_EQ(hostText("12", 9), "12");
  // The limit stops the read: nothing past it is looked at.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(hostText(unterminated, 3), "abc");
}

TEST(HostText, PutTextCutsAndPadsWithNuls) {
  char field[5];
  std::memset(field, 'x', sizeof field);
  kx::fiscal::putText(field, "R$");
  EXPECT_EQ(std::string(field, 5), std::string("R$\0\0\0", 5));
  kx::fiscal::putText(field, "ABCDEFG");
  EXPECT_EQ(std::string(field, 5), std::string("ABCD\0", 5));
}

}  // namespace
