/*
 * Applies the connector instantiation macro to the fixture's list of test signatures.
 */
#include "framework/connect/typed_connector_impl.h"
#include "tests/framework/connect/connect_fixture.h"

ZRK_CONNECT_TEST_SIGNATURES(ZRK_INSTANTIATE_CONNECTORS)
