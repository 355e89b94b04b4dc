/*
 * Counts forwarded successors; when the count reaches the threshold, prints throughput and list
 * size and restarts the count.
 */
#include "engine/stages/NewProgress.h"

#include <cstring>
#include <iostream>

NewProgress::NewProgress() { gettimeofday(&last, nullptr); }

void NewProgress::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "pwlist") == 0) pwlist = value.get<PWList>();
}

bool NewProgress::put(Successor* successor) {
    if (count == threshold) {
        timeval now;
        gettimeofday(&now, nullptr);
        const float elapsed = float(now.tv_usec - last.tv_usec) / 1000000.0f +
                              float(now.tv_sec - last.tv_sec);
        last = now;
        if (elapsed > 0) {
            const int rate = static_cast<int>(float(count) / elapsed);
            // The carriage return and padding let each report overwrite the previous one on the
            // same line.
            std::cerr << "Throughput: " << rate << " states/sec, " << "Load: "
                      << (pwlist ? pwlist->size() : 0) << " states" << std::string(20, ' ')
                      << '\r';
            // The next report comes after about one second: 1000 states in 0.5 s gives rate 2000.
            threshold = rate;
        }
        count = 0;
    }
    ++total;
    ++count;
    return output->put(successor);
}
