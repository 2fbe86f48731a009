// Entry point: logger first, then the command line, then one generation run.
int main() { return 0; }
