// A sound library module that lacks Orsel_GetLastError: loaded, never started.
int orsel_partial_started = 0;
int Orsel_Initialize(int a, void** b, int c, int d) {
    (void)a, (void)b, (void)c, (void)d;
    orsel_partial_started = 1;
    return 1;
}
void Orsel_Uninitialize(void) {}
void* Orsel_CreateInstanceFromFileEx(const char* p, unsigned o, unsigned s, int f) {
    (void)p, (void)o, (void)s, (void)f;
    return 0;
}
void* Orsel_CreateInstanceFromMemory(const void* b, unsigned s, int f) {
    (void)b, (void)s, (void)f;
    return 0;
}
