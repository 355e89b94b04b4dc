#ifndef OSTREL_MODEL_ZONES_DBM_SCRATCH_H
#define OSTREL_MODEL_ZONES_DBM_SCRATCH_H

#include <cstddef>

#include "constraints/Dbm.h"

// A temporary _dbm_ record of a given dimension, its dimension set: on the stack up to
// 32 clocks, from dbm_alloc beyond.
class DbmScratch {
public:
    explicit DbmScratch(int dimension) {
        if (dbm_size(dimension) <= sizeof buffer) {
            record = reinterpret_cast<_dbm_*>(buffer);
            dbm_set_dim(record, dimension);
        } else {
            record = dbm_alloc(dimension);
            heap = true;
        }
    }
    DbmScratch(const DbmScratch&) = delete;
    DbmScratch& operator=(const DbmScratch&) = delete;
    ~DbmScratch() {
        if (heap) dbm_free(record);
    }

    _dbm_* get() const { return record; }

private:
    static constexpr std::size_t kInlineBytes = 4 + 4 * 32 * 32 + 4;
    alignas(_dbm_) unsigned char buffer[kInlineBytes];
    _dbm_* record;
    bool heap = false;
};

#endif
