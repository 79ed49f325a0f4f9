// tests: geometry
