#pragma once
// The public header of realtime/protocol: values, messages, the codec and Result.
#include "base/Utf8.h"
#include "realtime/protocol/Codec.h"
#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/protocol/Value.h"
