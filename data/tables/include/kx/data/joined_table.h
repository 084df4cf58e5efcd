// JoinedTable: a table object made of several tables, of which the one chosen
// by the index number drives the reads. Counts, positions and moves go to
// that part; the subclass reads the record a move lands on and whatever is
// joined to it.
#pragma once
#include <utility>

#include "kx/data/regfixo.h"

namespace kx::data {

class JoinedTable : public REGFIXO {
 public:
  using REGFIXO::REGFIXO;

  int NRegs() const override;
  int RegAtual() const override;
  bool LeReg(int index) override;
  bool Primeiro() override;
  bool Ultimo() override;
  bool Proximo(int n) override;
  bool Anterior(int n) override;

 protected:
  // The part the index number chooses; null for a number without one.
  virtual const REGFIXO* drivingPart() const = 0;
  REGFIXO* drivingPart() { return const_cast<REGFIXO*>(std::as_const(*this).drivingPart()); }
  // No current record unless `part` holds records and `target` lies within
  // them; then readAt decides.
  bool moveTo(REGFIXO* part, long target);
  // Reads record `index` of `part` (within its records) and whatever is
  // joined to it; true when the object then has a current record.
  virtual bool readAt(REGFIXO& part, int index) = 0;
};

}  // namespace kx::data
