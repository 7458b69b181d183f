/*
 * Builds the type list of received values for logs, in the style of a handler's signature, so the
 * two can be compared by eye; an empty list gives "()".
 */
#include "realtime/scene/RpcValue.h"

namespace realtime {

std::string DescribeValueTypes(const ValueArray& values) {
    std::string out = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        switch (values[i].type()) {
        case ValueType::Byte: out += "byte"; break;
        case ValueType::Int32: out += "int32"; break;
        case ValueType::Float32: out += "float32"; break;
        case ValueType::Text: out += "text"; break;
        case ValueType::Int32Array: out += "int32[]"; break;
        case ValueType::Bool: out += "bool"; break;
        // Types without a short name above use the protocol's own name for them.
        default: out += realtime::ToString(values[i].type()); break;
        }
    }
    return out + ")";
}

}  // namespace realtime
