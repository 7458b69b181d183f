#pragma once
// The public header of realtime/server: the room server, its config and statistics, and the service seam
// hv-server polls.
#include "realtime/server/RegionTable.h"
#include "realtime/server/RoomServer.h"
#include "realtime/server/ServerConfig.h"
#include "realtime/server/ServerStats.h"
#include "realtime/server/Service.h"
