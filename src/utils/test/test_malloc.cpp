// tests: malloc
