#include "debug/adapter/generated_adapter.h"
