namespace pellacot {}
