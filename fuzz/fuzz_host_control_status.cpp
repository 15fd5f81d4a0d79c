#include "Tarnwick/protocol/Messages.h"
#include "fuzz/RoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkRoundTrip<tarnwick::HostControlStatus>(QByteArrayView(data, qsizetype(size)));
    return 0;
}
