// The lanes of the day, in the order they run. A new lane adds its maker
// here, one line each.
#include "kx/testing/day/lane.h"

#include "kx/testing/day/clientstd_lane.h"
#include "kx/testing/day/convdata_lane.h"
#include "kx/testing/day/dbfdata_lane.h"
#include "kx/testing/day/display_lane.h"
#include "kx/testing/day/easyapf_lane.h"
#include "kx/testing/day/elgin2_lane.h"
#include "kx/testing/day/elgin_lane.h"
#include "kx/testing/day/fs345_lane.h"
#include "kx/testing/day/fs600_lane.h"
#include "kx/testing/day/gertec_lane.h"
#include "kx/testing/day/installer_lane.h"
#include "kx/testing/day/mp20_lane.h"
#include "kx/testing/day/mp2550_lane.h"
#include "kx/testing/day/pinpad_lane.h"
#include "kx/testing/day/st100_lane.h"
#include "kx/testing/day/teclado_lane.h"
#include "kx/testing/day/tefsock32_lane.h"
#include "kx/testing/day/tmfb_lane.h"

namespace kx::testing::day {

// Constructs the lanes and hands their ownership to the caller; no step runs here. The folder must
// end with a separator, because file and subfolder names are appended to it directly.
std::vector<std::unique_ptr<Lane>> makeLanes(const std::string& folder) {
  std::vector<std::unique_ptr<Lane>> lanes;
  // First in the list, as it installs the drivers. Its work is in opening(), and its steps() is
  // empty.
  lanes.push_back(makeInstallerLane(folder));
  // Takes a second path for its tables: with "day/" as the folder it gets "day/tabelas/".
  lanes.push_back(makeDbfDataLane(folder, folder + "tabelas/"));
  lanes.push_back(makeFs345Lane(folder));
  lanes.push_back(makeFs600Lane(folder));
  lanes.push_back(makeElginLane(folder));
  lanes.push_back(makeDisplayLane(folder));
  lanes.push_back(makeTefSock32Lane(folder));
  lanes.push_back(makeConvdataLane(folder));
  lanes.push_back(makePinpadLane(folder));
  lanes.push_back(makeElgin2Lane(folder));
  // Unlike the fiscal printer lanes above, which pass their driver path on when constructed, this
  // one keeps the folder and creates its host in its first step.
  lanes.push_back(makeGertecLane(folder));
  lanes.push_back(makeTecladoLane(folder));
  lanes.push_back(makeSt100Lane(folder));
  // Also given a subfolder of its own, with the closing separator included.
  lanes.push_back(makeClientStdLane(folder, folder + "loja/"));
  lanes.push_back(makeTmFbLane(folder));
  lanes.push_back(makeMp2550Lane(folder));
  lanes.push_back(makeMp20Lane(folder));
  lanes.push_back(makeEasyApfLane(folder));
  return lanes;
}

}  // namespace kx::testing::day
