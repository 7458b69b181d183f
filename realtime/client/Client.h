#pragma once
// The public header of realtime/client: the room client, its settings, states, listener and records.
#include "realtime/client/ClientEnums.h"
#include "realtime/client/ClientFactory.h"
#include "realtime/client/ClientListener.h"
#include "realtime/client/ClientSettings.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/RoomClient.h"
#include "realtime/client/RoomView.h"
#include "realtime/client/ServerClockEstimate.h"
