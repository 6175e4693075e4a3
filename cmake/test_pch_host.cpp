// Hosts the precompiled GoogleTest header that every test reuses.
int main() {
    return 0;
}
