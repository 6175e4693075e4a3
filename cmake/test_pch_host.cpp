// Hosts the precompiled GoogleTest and GoogleMock headers that every test reuses.
int main() {
    return 0;
}
